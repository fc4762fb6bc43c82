// Records: the byte rules of every line the program reads or writes on a
// channel, file names, the two open modes, rewind and close.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "textio/fields.h"
#include "textio/units.h"

namespace quindrelax {

// Result of fetching one raw record.
enum class Fetch { record, end_of_file, failed };

// The most of a line that a read keeps, 4 MiB: a read into a field keeps no
// more than the field takes (2000 characters at most), but a free-form value
// may begin anywhere on its line. What a line holds beyond is skipped and
// only counted, so that an endless line costs no memory.
inline constexpr std::size_t RECORD_KEPT = std::size_t{1} << 22;

// Fetches the next record of a reading channel into `record` (without its LF;
// one CR before the LF dropped, or every CR there when `for_free_form`),
// keeping at most its first `keep` characters and skipping the rest to the
// LF; the channel's last_record_length gets its whole length. The
// end-of-file mark (a record holding only byte 26) reports end_of_file after
// the read position has moved past it. Nothing is consumed beyond the LF.
Fetch fetch_record(Channel& channel, std::string& record, bool for_free_form,
                   std::size_t keep = RECORD_KEPT);

// Reads one record into a field. With status == nullptr, end of file is fatal
// error 24 and a failed read fatal error 39; otherwise *status is set to 0,
// -1 or 39 and the field is left unchanged unless a record was read.
void read_record(Channel& channel, Field& field, int* status = nullptr);
void read_record(Channel& channel, char* chars, std::size_t length, int* status = nullptr);

// Reads one record and discards it (errors 24 and 39 are fatal).
void skip_record(Channel& channel);

// Writes text followed by CR LF with one operating-system write (continued
// after partial writes and interruptions); a failure is fatal error 38.
void write_record(Channel& channel, std::string_view text);
// The same for a record of `size` characters at `text` built with room for
// two more after it, where its CR LF is put.
void write_record_in_place(Channel& channel, char* text, std::size_t size);

// Writes a console line that begins with one blank, folded every 79 characters.
void write_free_form_line(std::string_view text = {});

// Name preparation: cut at the first NUL, drop leading and trailing blanks,
// resolve against the current folder. Returns the name that opens the file
// and that reports show.
std::string prepare_file_name(std::string_view name_field);
bool is_malformed_name(std::string_view prepared);  // holds '*' or '?'

bool file_exists(std::string_view name_field);
// Open the unit on the named file (a unit still open is closed first); the
// failures are fatal run errors naming the unit and the prepared name.
void open_existing(int unit, std::string_view name_field);
void open_replace(int unit, std::string_view name_field);
// The error number open_replace would raise for the name, found without
// creating or emptying anything (0: it would open the file); for tools that
// check a run before it is made.
int replace_error(std::string_view name_field);
// Takes the lock that keeps two runs from writing in the current folder at
// once, before the first file of the unit is emptied or made, and holds it
// to the end of the run; when another run holds it, or no way to lock the
// folder works, fatal error 30 naming that first file. On a file system
// that cannot lock, nothing happens.
void lock_current_folder(int unit, std::string_view first_name_field);
// What lock_current_folder would meet now, found by taking the lock without
// waiting and releasing it at once (nothing is made): for tools that check
// a run before it is made.
enum class FolderLock { free, held, impossible };
// The lock file of a folder that cannot be locked through itself (POSIX).
inline constexpr char FOLDER_LOCK_FILE[] = ".quindrelax.lock";
FolderLock folder_lock_now();
// Counts the file that standard input is redirected from, when it is a
// regular file, among those no fragment file may be, as the program's
// start-up does. Public for the tools that read the run's answers on their
// own standard input and foresee its refusals (replace_error).
void note_answers_file();
void rewind_file(Channel& channel);  // fatal error 20 when the seek fails
void close_file(Channel& channel);   // nothing when closed; fatal error 28 when refused

}  // namespace quindrelax

// Whether and where a file may be written, as a sysop who protected or
// linked it expects: a link is written through (but not one another user
// planted), a read-only file is left alone, and a file made by root
// belongs to the folder's owner.
#pragma once

#include <string>

namespace torva {

// The folder a path lies in: "." for a bare name.
std::string folder_of(const std::string& path);

// The file a name stands for once every symbolic link on the way is
// followed (the link's target may not exist yet). Empty, with `refusal`
// set, for a loop of links (ELOOP) or a link that another user may have
// planted (EACCES): one in a shared folder such as /tmp that is neither
// the running user's nor the folder owner's, or one whose owner is neither
// the running user, nor root, nor the owner of the file it leads to (of
// the folder it would be made in, for a file not made yet).
std::string final_target(const std::string& path, int& refusal);
// Whether writing `path` is refused for such a link on the way to its file.
bool planted_link_on_the_way(const std::string& path);
// Whether the links on the way to it lead round in a loop.
bool link_loop_on_the_way(const std::string& path);
// What such a link is, and what a sysop is to do about it; the fix is the
// two in one sentence.
extern const char kPlantedLinkWhat[];
extern const char kPlantedLinkRemedy[];
extern const std::string kPlantedLinkFix;

// 0 when the existing file at `path` may be written, or the errno value
// that refuses it: EACCES for a file the running user may not write and,
// for every user root included, a file without any write bit (the DOS
// read-only attribute); EROFS on a read-only file system. A missing file is
// not refused here.
int write_refusal(const std::string& path);

// Whether writing the file at `path`, through the links on the way (a
// replacement of it, or an append to it), is refused: 0, or ELOOP for a
// loop of links, EACCES for a planted link or as write_refusal gives for the
// file, EROFS. `target` is set to the file that would be written.
int writing_refusal(const std::string& path, std::string& target);

// The same refusal as the sysop is told of it: why a file cannot be
// written, judged for the running user.
enum class WriteBar {
  none,
  link_loop,
  planted_link,
  no_write_bit,   // read-only for every user, root included
  not_permitted,  // the mode or the owner keeps this user out
  read_only_disk,
};
WriteBar write_bar(const std::string& path);
// The same, with `target` set to the file that would be written.
WriteBar write_bar(const std::string& path, std::string& target);

// A file just made by root takes the owner and group of its folder, so that
// the board's own user, who runs the door, can write it later. Does nothing
// for other users.
void give_folder_owner(int fd, const std::string& path);

// Opens the final target of `path` for writing with `flags` (O_CREAT
// among them), after write_refusal; a file it creates gets the folder's
// owner (above). Never waits on a FIFO (see open_without_waiting): one
// that nobody reads fails with ENXIO, as a socket does.
// `created` tells whether it made the file. -1 with errno set on failure.
int open_for_writing(const std::string& path, int flags, bool& created);

}  // namespace torva

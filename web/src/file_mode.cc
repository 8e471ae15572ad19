// emscripten's in-memory file system starts with a umask of 0777, so a file the command line
// creates with "0666 less the umask" would have no permissions at all and could not be read back
// by the page. A process on a desktop starts with 022; so does this one.
#include <sys/stat.h>

namespace {

const bool umask_set = [] {
  ::umask(022);
  return true;
}();

}  // namespace

/*
 * Gives POSIX builds the same startup call, with no effect.
 */
#include "platform/library_search.h"

namespace platform {

void restrict_library_search() {}

}  // namespace platform

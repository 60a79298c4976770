// Temporary empty group writers, so that the writer links while their
// groups are being written. Each one is removed from here when its real
// definition lands in its own source file.
#include "document/fscNFeW.h"

namespace vizu {


}  // namespace vizu

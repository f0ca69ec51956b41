#include "editing/editingstate.h"

namespace editing {

EditingState edit;

}  // namespace editing

#include "mathematics/memo.h"

namespace mathematics {

MathMemo memo;

}  // namespace mathematics

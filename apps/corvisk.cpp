// Corvisk, the standard edition: learns the source model's arm pose from motions and sort-copies them.
#include "driver/pipeline.h"
#include "foundation/runstate.h"

int main(int argc, char** argv) {
    foundation::run.edition = foundation::Edition::Standard;
    return driver::drivermain(argc, argv);
}

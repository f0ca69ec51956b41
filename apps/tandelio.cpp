// Tandelio, the professional edition: converts motions for the model they will play on.
#include "driver/pipeline.h"
#include "foundation/runstate.h"

int main(int argc, char** argv) {
    foundation::run.edition = foundation::Edition::Professional;
    return driver::drivermain(argc, argv);
}

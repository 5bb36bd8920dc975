// Entry point.
#include "app/Program.h"

// argc goes by reference, so ProgramMain may change the count it sees.
int main(int argc, char** argv) {
    return ProgramMain(argc, argv);
}

/*
 * Passes on the arguments after the program's name, and exits with Main's code.
 */
#include <iostream>

#include "sim/nandjob/NandJob.h"

int main(int argc, char** argv) { return nandjob::Main({argv + 1, argv + argc}, std::cout, std::cerr); }

/*
 * Runs qvpack on the process arguments, with its result as exit code.
 */
#include <iostream>

#include "tools/qvpack/cli.h"

int main(int argc, char** argv) { return qvpack::RunQvpack(argc, argv, std::cout, std::cerr); }

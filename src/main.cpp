/*
 * Entry point; all work and the exit status come from tn::run.
 */
#include "lib/run.h"

int main(int argc, char** argv) { return tn::run(argc, argv); }

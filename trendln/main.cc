// The program's entry: one run of the least-squares fit.
#include "textio/run.h"
#include "trendln/run.h"

int main() { return textio::run(trendln::trendln); }

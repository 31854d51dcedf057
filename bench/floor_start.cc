// SPDX-License-Identifier: MIT
// The floor for start-up: a C++ program that only starts and exits.
int main() { return 0; }

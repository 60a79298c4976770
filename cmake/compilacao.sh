# The one configuration of build/, sourced by setup.sh, run.sh and test.sh:
# the program the set-up builds and the tests share every object, so the
# libraries are compiled once. Optimised, as the program users run should be
# (and the DANFE tests draw their pages several times faster), with line
# tables so that a failing test's backtrace still names file and line, and
# with assertions kept. Configure a Debug build of your own for a debugger's
# full view.
VIZU_BUILD=build
VIZU_CONFIGURACAO=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1")

# Reading time of the NF-e XML reader for 1, 100 and 990 items (not run by
# the tests): benchmark_leitor_nfe [rounds]
add_executable(benchmark_leitor_nfe ${CMAKE_CURRENT_LIST_DIR}/leitor_nfe_benchmark.cpp)
target_link_libraries(benchmark_leitor_nfe PRIVATE document)

# Reading time of the NF-e XML reader beside libxml2's parse of the same
# bytes (not run by the tests): benchmark_leitor_nfe [rounds]
add_executable(benchmark_leitor_nfe ${CMAKE_CURRENT_LIST_DIR}/leitor_nfe_benchmark.cpp)
target_link_libraries(benchmark_leitor_nfe PRIVATE document LibXml2::LibXml2)

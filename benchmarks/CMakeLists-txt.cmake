# Reading time of the NF-e TXT reader for 1, 100 and 990 items (not run by
# the tests): benchmark_leitor_txt [rounds]
add_executable(benchmark_leitor_txt ${CMAKE_CURRENT_LIST_DIR}/leitor_txt_benchmark.cpp)
target_link_libraries(benchmark_leitor_txt PRIVATE interchange)

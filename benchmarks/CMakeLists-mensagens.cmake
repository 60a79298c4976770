# Reading time of the event and protocol-query reply readers for 1, 100 and
# 2000 events (not run by the tests): benchmark_leitor_mensagens [rounds]
add_executable(benchmark_leitor_mensagens ${CMAKE_CURRENT_LIST_DIR}/leitor_mensagens_benchmark.cpp)
target_link_libraries(benchmark_leitor_mensagens PRIVATE webservices)

# Notes per second through the whole road (sign, validate, send, follow up,
# save) against the in-process local authority, beside signing and validating
# alone (not run by the tests):
# benchmark_autorizacao [rounds] [notes per round] [notes per batch]
add_executable(benchmark_autorizacao ${CMAKE_CURRENT_LIST_DIR}/autorizacao_benchmark.cpp
  ${PROJECT_SOURCE_DIR}/tests/document/NFeTestFixtures.cpp ${PROJECT_SOURCE_DIR}/tests/webservices/PKITeste.cpp)
target_include_directories(benchmark_autorizacao PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(benchmark_autorizacao PRIVATE autoridade webservices)

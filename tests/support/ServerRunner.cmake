# morvat-server run as a child process with TLS, for the tests and for the
# benchmarks, which link no test framework: included by the top-level list
# when either is built.
add_library(morvat_server_runner STATIC ${PROJECT_SOURCE_DIR}/tests/support/ServerRunner.cpp)
add_library(morvat::server_runner ALIAS morvat_server_runner)
target_compile_options(morvat_server_runner PRIVATE ${MORVAT_WARNINGS})
target_include_directories(morvat_server_runner PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(morvat_server_runner PUBLIC ${MORVAT_DEFINES})
target_compile_definitions(morvat_server_runner PRIVATE
    MORVAT_SERVER="$<TARGET_FILE:morvat-server>")
target_link_libraries(morvat_server_runner PUBLIC Qt6::Core PRIVATE morvat::server_access)
add_dependencies(morvat_server_runner morvat-server)

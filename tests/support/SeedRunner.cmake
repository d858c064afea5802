# morvat-seed run as a program, for the tests and for the benchmarks, which
# are built without the tests and link no test framework: included by the
# top-level list when either is built.
add_library(morvat_seed_runner STATIC ${PROJECT_SOURCE_DIR}/tests/support/SeedRunner.cpp)
add_library(morvat::seed_runner ALIAS morvat_seed_runner)
target_compile_options(morvat_seed_runner PRIVATE ${MORVAT_WARNINGS})
target_include_directories(morvat_seed_runner PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(morvat_seed_runner PUBLIC ${MORVAT_DEFINES})
target_compile_definitions(morvat_seed_runner PRIVATE MORVAT_SEED="$<TARGET_FILE:morvat-seed>")
target_link_libraries(morvat_seed_runner PUBLIC Qt6::Core)
add_dependencies(morvat_seed_runner morvat-seed)

include(GNUInstallDirs)

# tavrel_program(TARGET): installs the program into bin and puts a `portable` file beside it in
# the build tree, so that a program run from its build folder keeps its files there, while the
# installed copy (which has no such file) uses the user's XDG folders.
function(tavrel_program target)
  file(GENERATE OUTPUT $<TARGET_FILE_DIR:${target}>/portable
    CONTENT "This file makes the programs in this folder keep their settings and language files here.\n")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

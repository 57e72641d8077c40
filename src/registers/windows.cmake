# The register windows (Qt). Included by this folder's CMakeLists.txt after the logic library.
add_library(registers_windows STATIC
  register_layout.cpp
  register_window.cpp
)
set_target_properties(registers_windows PROPERTIES AUTOMOC ON)
target_include_directories(registers_windows PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(registers_windows PUBLIC registers_logic widgets)
# Qt's lower-case keywords are macros that clash with ordinary names in the layers below (a member
# called `slots`, for one); every target built on the windows uses Q_SIGNALS and Q_EMIT instead.
target_compile_definitions(registers_windows PUBLIC QT_NO_KEYWORDS)
register_reuse_pch(registers_windows pch_widgets)

# The details button reaches the history windows through the window's context (a function the
# program hands in), so this layer does not depend on the reports layer above it.

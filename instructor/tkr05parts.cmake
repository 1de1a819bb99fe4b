# Journal, result import and the settings dialogs of the set-up program, as
# one library that the program and the tests link.
find_package(Qt6 REQUIRED COMPONENTS Core Widgets Sql)

add_library(tkrPassword STATIC ${CMAKE_CURRENT_LIST_DIR}/TrainerPassword.cpp)
target_include_directories(tkrPassword PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tkrPassword PUBLIC Qt6::Core kvoPlatform)

add_library(tkrParts STATIC
  ${CMAKE_CURRENT_LIST_DIR}/TextFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExerciseLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JournalDb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResultImport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChoiceList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CarDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WeatherDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DayTimeDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrafficDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PasswordDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CarChoiceDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DynamicsDialog.cpp)
set_target_properties(tkrParts PROPERTIES AUTOMOC ON)
target_include_directories(tkrParts PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tkrParts PUBLIC tkrPassword Qt6::Widgets Qt6::Sql kvoPlatform)

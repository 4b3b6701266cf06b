# embed_report.cmake: writes OUTPUT, a C++ header that holds the report of
# GOLDEN as the string reportText, for the start-up floor.
#
#   cmake -DGOLDEN=report.txt -DOUTPUT=report_text.h -P embed_report.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${GOLDEN}" report)
file(WRITE "${OUTPUT}"
  "// Made at build time from the tests' golden report: racine's report, as it prints it.\n"
  "constexpr char reportText[] = R\"report(${report})report\";\n")

# embed_flame_files.cmake: writes OUTPUT, a C++ header that holds the script
# SCRIPT and the style STYLE of call-graph's flame graphs as the strings
# flameGraphScript and flameGraphStyle, which each flame graph's SVG file
# holds.
#
#   cmake -DSCRIPT=flame_graph.js -DSTYLE=flame_graph.css -DOUTPUT=flame_graph_files.h
#         -P embed_flame_files.cmake
cmake_minimum_required(VERSION 3.25)

set(delimiter "flame")
file(READ "${SCRIPT}" script)
file(READ "${STYLE}" style)
foreach(embedded IN ITEMS SCRIPT STYLE)
  string(TOLOWER "${embedded}" text)
  # The raw string ends at its delimiter, and the SVG's CDATA section at "]]>".
  foreach(ending IN ITEMS ")${delimiter}\"" "]]>")
    string(FIND "${${text}}" "${ending}" found)
    if(found GREATER_EQUAL 0)
      message(FATAL_ERROR "${${embedded}} holds ${ending}, which would end it early")
    endif()
  endforeach()
endforeach()
file(WRITE "${OUTPUT}"
  "// Made at build time from flame_graph.js and flame_graph.css: the script\n"
  "// and the style that each of call-graph's flame graphs holds.\n"
  "#include <string_view>\n"
  "constexpr std::string_view flameGraphScript = R\"${delimiter}(${script})${delimiter}\";\n"
  "constexpr std::string_view flameGraphStyle = R\"${delimiter}(${style})${delimiter}\";\n")

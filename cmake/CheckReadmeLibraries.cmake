# cmake -DREADME=README.md -DLIST=<build>/libraries.txt [-DWRITE=ON] -P this:
# the README's list between "<!-- libraries -->" and "<!-- /libraries -->"
# must be the build's list of libraries; WRITE puts the build's list there.
file(READ ${README} readme)
file(READ ${LIST} list)
string(FIND "${readme}" "<!-- libraries -->\n" begin)
string(FIND "${readme}" "<!-- /libraries -->" end)
if(begin EQUAL -1 OR end EQUAL -1)
  message(FATAL_ERROR "${README} has no <!-- libraries --> ... <!-- /libraries --> section")
endif()
math(EXPR begin "${begin} + 19")
math(EXPR length "${end} - ${begin}")
string(SUBSTRING "${readme}" ${begin} ${length} listed)
if(listed STREQUAL list)
  return()
endif()
if(WRITE)
  string(SUBSTRING "${readme}" 0 ${begin} head)
  string(SUBSTRING "${readme}" ${end} -1 tail)
  file(WRITE ${README} "${head}${list}${tail}")
  return()
endif()
message(FATAL_ERROR "The README's list of libraries is not the build's. The build's:\n${list}\n"
  "Put it there with: cmake -DREADME=${README} -DLIST=${LIST} -DWRITE=ON -P ${CMAKE_CURRENT_LIST_FILE}")

# Regenerates the art sources into a copy of assets/ and fails when the copy differs from the tree, so a
# hand edit of a generated file (or a generator change left uncommitted) is caught.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SOURCE}/assets DESTINATION ${WORK})
execute_process(COMMAND ${PYTHON} ${SOURCE}/tools/assetgen/artgen/generate.py --assets ${WORK}/assets
                RESULT_VARIABLE generated)
if(NOT generated EQUAL 0)
  message(FATAL_ERROR "generate.py failed (${generated})")
endif()
execute_process(COMMAND diff -r -q ${SOURCE}/assets ${WORK}/assets RESULT_VARIABLE differs OUTPUT_VARIABLE report)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "the art sources differ from what tools/assetgen/artgen/generate.py writes:\n${report}")
endif()
file(REMOVE_RECURSE ${WORK})
message(STATUS "art sources match the generator")

# Checks of the tree and of the built library; they change no device state.
add_test(NAME checks.layering
         COMMAND ${CAMCORE_SANDBOX} -- ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/layering.cmake)
add_test(NAME checks.exports
         COMMAND ${CAMCORE_SANDBOX} -- bash ${CMAKE_CURRENT_LIST_DIR}/exports.sh ${CMAKE_NM} $<TARGET_FILE:camcore>
                 ${CMAKE_C_COMPILER} ${CMAKE_SOURCE_DIR}/include)
set_tests_properties(checks.layering checks.exports PROPERTIES LABELS checks TIMEOUT 120)

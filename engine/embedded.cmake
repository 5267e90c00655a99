# Embedded factory banks: every file below resources/banks (written by tools/voicegen) becomes a
# constant byte array of the engine library. Included by engine/CMakeLists.txt; run as a script
# (cmake -P) by the build to turn one bank file into one generated source file.

if(CMAKE_SCRIPT_MODE_FILE)
  # Script mode: INPUT (bank file), OUTPUT (source file), HEADER, NAMESPACE, NAME.
  file(READ "${INPUT}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  file(WRITE "${OUTPUT}.tmp"
    "// Generated from ${INPUT} by engine/embedded.cmake; do not edit.\n"
    "#include \"${HEADER}\"\n\nnamespace ${NAMESPACE} {\n\n"
    "const std::uint8_t ${NAME}[${size}] = {${bytes}};\n\n} // namespace ${NAMESPACE}\n")
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
  return()
endif()

set(VIREO_BANKS ${PROJECT_SOURCE_DIR}/resources/banks)
set(VIREO_EMBEDDED
  "Vireo/Factory-100.syx|vr|factoryData|fourop/FactoryData.h"
  "DX11/Factory-A.syx|vr|dx11Bank0|fourop/FactoryData.h"
  "DX11/Factory-B.syx|vr|dx11Bank1|fourop/FactoryData.h"
  "DX11/Factory-C.syx|vr|dx11Bank2|fourop/FactoryData.h"
  "DX11/Factory-D.syx|vr|dx11Bank3|fourop/FactoryData.h"
  "TX81Z/Factory-A.syx|vr|tx81zBank0|fourop/FactoryData.h"
  "TX81Z/Factory-B.syx|vr|tx81zBank1|fourop/FactoryData.h"
  "TX81Z/Factory-C.syx|vr|tx81zBank2|fourop/FactoryData.h"
  "TX81Z/Factory-D.syx|vr|tx81zBank3|fourop/FactoryData.h"
  "V50/Factory-A.syx|vr|v50Bank0|fourop/FactoryData.h"
  "V50/Factory-B.syx|vr|v50Bank1|fourop/FactoryData.h"
  "V50/Factory-C.syx|vr|v50Bank2|fourop/FactoryData.h"
  "V50/Factory-D.syx|vr|v50Bank3|fourop/FactoryData.h"
  "DX21/Factory-A.syx|vr|dx21Bank0|fourop/FactoryData.h"
  "DX21/Factory-B.syx|vr|dx21Bank1|fourop/FactoryData.h"
  "DX21/Factory-C.syx|vr|dx21Bank2|fourop/FactoryData.h"
  "DX21/Factory-D.syx|vr|dx21Bank3|fourop/FactoryData.h"
  "DX100/Factory-A.syx|vr|dx100Bank0|fourop/FactoryData.h"
  "DX100/Factory-B.syx|vr|dx100Bank1|fourop/FactoryData.h"
  "DX100/Factory-C.syx|vr|dx100Bank2|fourop/FactoryData.h"
  "DX100/Factory-D.syx|vr|dx100Bank3|fourop/FactoryData.h"
  "DX100/Factory-E.syx|vr|dx100Bank4|fourop/FactoryData.h"
  "DX100/Factory-F.syx|vr|dx100Bank5|fourop/FactoryData.h"
  "DX100/Factory-G.syx|vr|dx100Bank6|fourop/FactoryData.h"
  "DX100/Factory-H.syx|vr|dx100Bank7|fourop/FactoryData.h"
  "Korg707/Factory-100.syx|vr|korg707Data|fourop/FactoryData.h"
  "KorgDS8/Factory-100.syx|vr|korgDS8Data|fourop/FactoryData.h"
  "DX7/ROM1A.syx|dx7|factoryData|sixop/FactoryData.h"
  "DX7S/Internal-1-32.syx|dx7|extendedBank0|sixop/FactoryData.h"
  "DX7S/Internal-33-64.syx|dx7|extendedBank1|sixop/FactoryData.h"
  "DX7S/Cartridge-1-32.syx|dx7|extendedBank2|sixop/FactoryData.h"
  "DX7S/Cartridge-33-64.syx|dx7|extendedBank3|sixop/FactoryData.h"
  "DX7II/Bank-1-1-32.syx|dx7|extendedBank4|sixop/FactoryData.h"
  "DX7II/Bank-1-33-64.syx|dx7|extendedBank5|sixop/FactoryData.h"
  "DX7II/Bank-2-1-32.syx|dx7|extendedBank6|sixop/FactoryData.h"
  "DX7II/Bank-2-33-64.syx|dx7|extendedBank7|sixop/FactoryData.h"
  "TX816/Module-1.syx|tx816|bank0|rack/FactoryData.h"
  "TX816/Module-2.syx|tx816|bank1|rack/FactoryData.h"
  "TX816/Module-3.syx|tx816|bank2|rack/FactoryData.h"
  "TX816/Module-4.syx|tx816|bank3|rack/FactoryData.h"
  "TX816/Module-5.syx|tx816|bank4|rack/FactoryData.h"
  "TX816/Module-6.syx|tx816|bank5|rack/FactoryData.h"
  "TX816/Module-7.syx|tx816|bank6|rack/FactoryData.h"
  "TX816/Module-8.syx|tx816|bank7|rack/FactoryData.h")

set(VIREO_EMBEDDED_DIR ${CMAKE_CURRENT_BINARY_DIR}/embedded)
set(VIREO_EMBEDDED_SOURCES)
foreach(entry ${VIREO_EMBEDDED})
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 file)
  list(GET fields 1 namespace)
  list(GET fields 2 name)
  list(GET fields 3 header)
  set(output ${VIREO_EMBEDDED_DIR}/${namespace}_${name}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${VIREO_BANKS}/${file} -DOUTPUT=${output} -DHEADER=${header}
            -DNAMESPACE=${namespace} -DNAME=${name} -P ${CMAKE_CURRENT_LIST_FILE}
    DEPENDS ${VIREO_BANKS}/${file} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Embedding ${file}"
    VERBATIM)
  list(APPEND VIREO_EMBEDDED_SOURCES ${output})
endforeach()
target_sources(vireo_engine PRIVATE ${VIREO_EMBEDDED_SOURCES})

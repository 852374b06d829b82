# Lists the dynamic symbols that LIBRARY defines (nm -D --defined-only) and
# fails unless they are exactly the fifteen host exports and the peq_
# functions, each a function in the text section, each once. With HEADER
# (peq.h;peq_format.h) it also fails unless the functions those headers
# declare are exactly those peq_ functions, so that none is declared but not exported.
#
#   cmake -DNM=<nm> -DLIBRARY=<libpeq_library.so> [-DHEADER=<peq.h>] -P check_exports.cmake

if(NOT NM OR NOT LIBRARY)
  message(FATAL_ERROR "usage: cmake -DNM=<nm> -DLIBRARY=<library> [-DHEADER=<peq.h>] -P check_exports.cmake")
endif()

set(host_names
  setParam set_peq_point set_xpf_point calc_z generate_cofe get_freq_resp_max
  change_rescale_cofe get_M_Gain_dB_max get_Rescaling_dB get_cofe_count
  get_cofe_param generate_freq_resp get_resp_freq get_resp_y destroy)
set(peq_names
  peq_workspace_create peq_workspace_free peq_design peq_result_string peq_version
  peq_design_without_curve peq_band_curves
  peq_read_settings peq_document_notes peq_document_settings peq_write_filter_list
  peq_write_design peq_design_notes
  peq_octaves_to_q peq_q_to_octaves peq_slope_to_q
  peq_constant peq_supported_rates peq_settings_init peq_band_init
  peq_kind_fields peq_kind_name peq_band_check peq_band_design
  peq_band_reason_text peq_design_figures
  peq_read_settings_form peq_write_filter_list_form
  peq_fit_options_init peq_fit_workspace_create peq_fit_workspace_free peq_fit peq_fit_points
  peq_fit_prepare peq_fit_design_error
  peq_read_measurement peq_read_number
  peq_design_options_init peq_design_with_options peq_write_design_rounded
  peq_design_notes_rounded peq_design_refusal peq_line_refusal peq_kind_gain_share
  peq_read_off_filter peq_write_filter_list_off)
set(expected ${host_names} ${peq_names})

if(HEADER)
  # Declarations read "PEQ_PUBLIC <type> PEQ_CDECL <name>(".
  # HEADER: the public headers, separated by ';' (peq.h, peq_format.h).
  set(header_text "")
  foreach(h IN LISTS HEADER)
    file(READ ${h} one_header)
    string(APPEND header_text "${one_header}")
  endforeach()
  string(REGEX MATCHALL "PEQ_CDECL[ \t\n]+[A-Za-z_0-9]+[ \t\n]*[(]" declarations "${header_text}")
  set(declared "")
  foreach(d IN LISTS declarations)
    string(REGEX REPLACE "PEQ_CDECL[ \t\n]+([A-Za-z_0-9]+).*" "\\1" name "${d}")
    list(APPEND declared ${name})
  endforeach()
  list(SORT declared)
  set(sorted_peq ${peq_names})
  list(SORT sorted_peq)
  if(NOT declared STREQUAL sorted_peq)
    message(FATAL_ERROR "${HEADER} declares '${declared}', the export table expects '${sorted_peq}'")
  endif()
endif()

execute_process(
  COMMAND ${NM} -D --defined-only ${LIBRARY}
  RESULT_VARIABLE nm_result
  OUTPUT_VARIABLE nm_output
  ERROR_VARIABLE nm_error)
if(NOT nm_result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY} (${nm_result}): ${nm_error}")
endif()

set(found "")
set(problems "")
string(REPLACE "\n" ";" lines "${nm_output}")
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  # "<address> <type> <name>": the name is taken whole, a version suffix
  # ("name@@VER") included, so a versioned or decorated name is an extra.
  if(NOT line MATCHES "^[0-9A-Fa-f]+ ([A-Za-z]) (.+)$")
    string(APPEND problems "  unreadable nm line: '${line}'\n")
    continue()
  endif()
  set(type "${CMAKE_MATCH_1}")
  set(name "${CMAKE_MATCH_2}")
  list(FIND expected "${name}" index)
  if(index EQUAL -1)
    string(APPEND problems "  unexpected symbol: ${name} (${type})\n")
    continue()
  endif()
  if(NOT type STREQUAL "T")
    string(APPEND problems "  ${name} is of type ${type}, not a global function (T)\n")
  endif()
  list(FIND found "${name}" seen)
  if(NOT seen EQUAL -1)
    string(APPEND problems "  ${name} listed twice\n")
  endif()
  list(APPEND found "${name}")
endforeach()

foreach(name IN LISTS expected)
  list(FIND found "${name}" index)
  if(index EQUAL -1)
    string(APPEND problems "  missing export: ${name}\n")
  endif()
endforeach()

if(NOT problems STREQUAL "")
  message(FATAL_ERROR "export table of ${LIBRARY} is wrong:\n${problems}nm output:\n${nm_output}")
endif()
list(LENGTH found found_count)
message(STATUS "export table of ${LIBRARY}: ${found_count} symbols, as expected")

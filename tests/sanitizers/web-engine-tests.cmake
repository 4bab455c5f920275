# Read by ctest after the discovery tests are listed, in AddressSanitizer builds only.
# Chromium inside QtWebEngine frees some of its own objects through a base of another size, which
# AddressSanitizer reports as new-delete-type-mismatch. That check cannot be suppressed by library, so it
# is turned off only for the tests that load web pages; every other test keeps it.
foreach(test IN LISTS test_discovery_TESTS)
  if(test MATCHES "^(WebViewTest|PortfolioTest)\\.")
    set_tests_properties("${test}" PROPERTIES ENVIRONMENT_MODIFICATION
                         "ASAN_OPTIONS=string_append::new_delete_type_mismatch=0")
  endif()
endforeach()

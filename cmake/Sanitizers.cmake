# Sanitizer builds, each in its own build folder (scripts/test --asan / --tsan).
option(HALVERY_ASAN "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(HALVERY_TSAN "Build with ThreadSanitizer" OFF)
if(HALVERY_ASAN AND HALVERY_TSAN)
  message(FATAL_ERROR "HALVERY_ASAN and HALVERY_TSAN cannot be combined; use two build folders")
endif()
if(HALVERY_ASAN)
  # Undefined behaviour stops the program, so a test cannot pass over it.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # GCC's uninitialized-use analysis misreads the instrumented std::regex/std::function code as unset.
  add_compile_options(-Wno-maybe-uninitialized)
elseif(HALVERY_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# The process strategy's tests start the helper program of the common tests.
if(TARGET test_libinstall AND TARGET tarrow_testhelper)
  add_dependencies(test_libinstall tarrow_testhelper)
endif()

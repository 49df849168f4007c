# Automatic tracking of a rendered 100-frame 1280 x 720 shot (blips, links, peeling) on 8
# workers, against a corner-and-optical-flow pipeline of OpenCV on the same frames (linked into
# this benchmark only), both scored against the true points.
find_package(OpenCV QUIET COMPONENTS core imgproc video)
if(OpenCV_FOUND)
  moltrave_benchmark(auto_tracking_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/auto_tracking_bench.cc
                     DEPS tracking_auto opencv_core opencv_imgproc opencv_video)
  if(TARGET auto_tracking_bench)
    target_include_directories(auto_tracking_bench PRIVATE ${OpenCV_INCLUDE_DIRS})
  endif()
endif()

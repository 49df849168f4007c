# Tracking runs of 500 trackers on a synthetic 1080p shot against OpenCV's pyramidal
# Lucas-Kanade on the same frames and points (OpenCV is linked into this benchmark only).
find_package(OpenCV QUIET COMPONENTS core video)
if(OpenCV_FOUND)
  moltrave_benchmark(tracking_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/tracking_bench.cc
                     DEPS tracking_track opencv_core opencv_video)
  if(TARGET tracking_bench)
    target_include_directories(tracking_bench PRIVATE ${OpenCV_INCLUDE_DIRS})
  endif()
endif()

# Frame supply: a consumer walking a 4K 16-bit sequence through a shot's fetcher against the
# fake reader's own rate, and the table-driven resizer against OpenCV's cv::resize (linked into
# this benchmark only, never into the program).
moltrave_benchmark(frame_fetch_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/frame_fetch_bench.cc
                   DEPS imaging_shots)
find_package(OpenCV QUIET COMPONENTS core imgproc)
if(OpenCV_FOUND)
  moltrave_benchmark(resize_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/resize_bench.cc
                     DEPS imaging opencv_core opencv_imgproc)
  if(TARGET resize_bench)
    target_include_directories(resize_bench PRIVATE ${OpenCV_INCLUDE_DIRS})
  endif()
endif()

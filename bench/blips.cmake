# Automatic feature detection: one-frame blip detection on a 1080p frame against OpenCV's
# goodFeaturesToTrack and FAST (linked into this benchmark only, never into the program), with
# each method's repeatability on a shifted copy; range blipping of 100 frames on 1 and 8
# workers; the 16-bit row kernels against their scalar twins.
find_package(OpenCV QUIET COMPONENTS core imgproc features2d)
if(OpenCV_FOUND)
  moltrave_benchmark(blip_detect_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/blip_detect_bench.cc
                     DEPS tracking_blips opencv_core opencv_imgproc opencv_features2d)
  if(TARGET blip_detect_bench)
    target_include_directories(blip_detect_bench PRIVATE ${OpenCV_INCLUDE_DIRS})
  endif()
endif()
moltrave_benchmark(blip_range_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/blip_range_bench.cc
                   DEPS tracking_blips)
moltrave_benchmark(pixel_row_kernels_bench
                   SOURCES ${CMAKE_SOURCE_DIR}/bench/pixel_row_kernels_bench.cc
                   DEPS solver_kernels foundation)

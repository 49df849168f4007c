# Image buffers: row conversions of a 4K frame against a plain memcpy of the same bytes, half
# conversions against OpenEXR's half type, and the luma/chroma blur against OpenCV's
# GaussianBlur (linked into this benchmark only, never into the program).
moltrave_benchmark(image_rows_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/image_rows_bench.cc
                   DEPS imaging)
find_package(OpenCV QUIET COMPONENTS core imgproc)
if(OpenCV_FOUND)
  moltrave_benchmark(luma_chroma_blur_bench
                     SOURCES ${CMAKE_SOURCE_DIR}/bench/luma_chroma_blur_bench.cc
                     DEPS imaging opencv_core opencv_imgproc)
  if(TARGET luma_chroma_blur_bench)
    target_include_directories(luma_chroma_blur_bench PRIVATE ${OpenCV_INCLUDE_DIRS})
  endif()
endif()

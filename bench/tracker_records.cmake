# Tracker records: per-frame reads and writes of 10,000 trackers x 1,000 frames through the
# tracker accessors, against a plain array of the same records.
if(TARGET tracking_core)
  moltrave_benchmark(tracker_records_bench
                     SOURCES ${CMAKE_SOURCE_DIR}/bench/tracker_records_bench.cc
                     DEPS tracking_core)
endif()

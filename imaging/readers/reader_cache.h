// How shots obtain and give back their readers. Reopening the same footage is common (changing
// a shot's file and undoing the change, reloading shots), so up to three readers that were
// given back wait in a program-wide idle cache, most recent first, and are handed out again
// for the same name as long as the file has not changed on disk since it was opened.
//
// Readers come from the reader factory, which the footage subsystem installs; until it does
// (and for names it leaves to them) the placeholder readers answer: a generated empty-shot
// name gives an EmptyReader, anything else a NullReader.
#pragma once

#include "foundation/string_buf.h"
#include "imaging/readers/reader.h"

namespace molt {

// The reader for a footage name, never null: an idle reader of the same name whose file is
// unchanged (kept as it was: name, file time, client, metadata; not opened again), else a new
// reader from the factory, named and marked with the cache's client mark. The name is the
// caller's, which Open may rewrite. An empty name gives a new NullReader, neither named nor
// marked.
Reader* AcquireReader(StringBuf& name);

// Gives a reader back: a reader whose file is unchanged joins the front of the idle cache
// (replacing one of the same name, pushing out the oldest beyond three); any other is
// destroyed. Owners call it for readers whose client is not null and destroy the others. Null
// is ignored.
void ReleaseReader(Reader* reader);

// Destroys every idle reader (the preferences dialog, when readers must be rebuilt).
void FlushIdleReaders();

// The readers waiting in the idle cache, most recent first; for tests.
int32_t IdleReaderCount();
Reader* IdleReaderAt(int32_t index);

// The client mark that AcquireReader sets.
void* ReaderCacheClient();

// ---- The reader factory

// Opens a reader for a file name; never null. Open receives the caller's name, which it may
// rewrite.
using ReaderFactory = Reader* (*)(StringBuf& name);

// Installs the footage subsystem's factory (null: the placeholder readers alone) and returns
// the previous one.
ReaderFactory SetReaderFactory(ReaderFactory factory);

// The installed factory's reader for the name, or OpenPlaceholderReader's.
Reader* OpenReaderForFile(StringBuf& name);

// The placeholder readers' part of the factory: a name whose file part begins with
// "empty_shot_" gives an EmptyReader opened on the whole file part (dots included) when that
// parses; anything else, or a name that does not parse, gives an opened NullReader.
Reader* OpenPlaceholderReader(StringBuf& name);

}  // namespace molt

// The demo data's made-up records, shared by the creator window and the
// command line so that both make the same file from the same seed. No Qt.
#ifndef FLEETSCAN_PROCEDURES_RECORD_GENERATOR_H_
#define FLEETSCAN_PROCEDURES_RECORD_GENERATOR_H_

#include "runtime/core/random.h"
#include "runtime/datafile/datafile.h"

namespace fleetscan::procedures {

// Fills every field of `DEM` afresh with a random record: nine draws of
// RandomInRange in a fixed order (name from initial, syllable, middle and
// ending; code = the name's first four characters; four number groups
// 1000-9999 joined by "-"; one of the eight product names). The tests'
// reference: a build makes its records from streams (below), and its run 0
// must hold what this gives after SeedRandom of the same seed.
void GenerateRecord(rt::DemRecord& DEM);

// The same record rules and draws, from `random` instead of the program's
// generator: records made on several threads, each from a stream of its own.
void GenerateRecord(rt::RandomStream& random, rt::DemRecord& DEM);

}  // namespace fleetscan::procedures

#endif  // FLEETSCAN_PROCEDURES_RECORD_GENERATOR_H_

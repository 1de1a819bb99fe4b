#pragma once
// The fixed payloads of the world's cluster actions, little-endian as every
// process of a run reads them: a count (CreateCars, HideBackdrop) and the
// scene's two half extents (SetSceneSize).
#include <cstdint>
#include <string>

#include <cluster/VornCluster.h>

std::string intPayload(std::int32_t v);
std::string sizePayload(float x, float y);

// The payload's first int32 (0 when it is shorter).
std::int32_t payloadInt(const ClusterAction& a);
// The payload's two floats into size; false (zeros) when it is shorter.
bool payloadSizes(const ClusterAction& a, float size[2]);

// Queues action id with payload on the cluster.
inline ClusterAction actionWith(int id, const std::string& payload) {
  return ClusterAction(id, payload.data(), static_cast<int>(payload.size()));
}

#pragma once

// The Wavefront OBJ model writer (`ModelView::WriteObj`): every vertex of
// the visible objects, then the normals of the objects whose corners carry
// their own, then one bare group of faces an object, numbered across the
// file from 1. No materials, texture coordinates or polylines.

#pragma once
// Arithmetic shared by the trackball and its fixed twin, in the single
// precision the two cameras compute in.
#include <ostream>

#include <osg/Matrixd>
#include <osg/Quat>
#include <osg/Vec3d>
#include <osg/Vec3f>
#include <osgGA/GUIEventAdapter>

namespace kvo01man::orbit {

// Camera matrix of an orbit pose and its inverse, the view matrix.
osg::Matrixd cameraMatrix(const osg::Vec3d& center, const osg::Quat& rotation, double distance);
osg::Matrixd viewMatrix(const osg::Vec3d& center, const osg::Quat& rotation, double distance);
// Orbit pose of a camera matrix at the given distance.
void poseFromMatrix(const osg::Matrixd& m, double distance, osg::Vec3d& center, osg::Quat& rotation);
// Orbit pose looking from eye at centre with up.
void poseFromLookAt(const osg::Vec3f& eye, const osg::Vec3f& centre, const osg::Vec3f& up,
                    osg::Vec3d& center, osg::Quat& rotation, double& distance);

// Height of the virtual trackball of radius r over (x, y): the sphere near
// the middle, a hyperbolic sheet further out.
float projectToSphere(float r, float x, float y);

// Whether the newest of two mouse events moved faster than 0.1 normalised
// units per second since the older one.
bool isMoving(const osgGA::GUIEventAdapter* previous, const osgGA::GUIEventAdapter* current);

// The trackball size kept within 0.1..1.0; a clamp writes one warning
// naming `who` (a size that is not a number counts as below the minimum).
float clampTrackballSize(float size, const char* who);

}  // namespace kvo01man::orbit

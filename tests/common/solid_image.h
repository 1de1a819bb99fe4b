#pragma once
// Solid-colour image files for the suites whose builders read textures.
#include <osg/Image>
#include <osgDB/FileNameUtils>
#include <osgDB/WriteFile>

#include <cstdio>
#include <string>

#include <kvo/files.h>

namespace kvotest {

// A w x h image of one colour at path, its folder made: jpg and bmp files
// without the alpha, ".dnz" files written as dds.
inline void writeSolidImage(const std::string& path, int w, int h, unsigned char r, unsigned char g,
                            unsigned char b, unsigned char a = 255) {
  osg::ref_ptr<osg::Image> img = new osg::Image;
  img->allocateImage(w, h, 1, GL_RGBA, GL_UNSIGNED_BYTE);
  for (int i = 0; i < w * h; ++i) {
    img->data()[4 * i] = r;
    img->data()[4 * i + 1] = g;
    img->data()[4 * i + 2] = b;
    img->data()[4 * i + 3] = a;
  }
  kvo::makeDirs(osgDB::getFilePath(path));
  const std::string ext = osgDB::getLowerCaseFileExtension(path);
  if (ext == "jpg" || ext == "bmp") {
    osg::ref_ptr<osg::Image> rgb = new osg::Image;
    rgb->allocateImage(w, h, 1, GL_RGB, GL_UNSIGNED_BYTE);
    for (int i = 0; i < w * h; ++i)
      for (int k = 0; k < 3; ++k) rgb->data()[3 * i + k] = img->data()[4 * i + k];
    img = rgb;
  }
  if (ext == "dnz") {
    osgDB::writeImageFile(*img, path + ".dds");
    std::rename((path + ".dds").c_str(), path.c_str());
  } else {
    osgDB::writeImageFile(*img, path);
  }
}

}  // namespace kvotest

#pragma once
// A linked GLSL program with uniform look-ups. Needs a current context; destroyed on the
// thread of that context.
#include <epoxy/gl.h>

#include <string>
#include <unordered_map>

class FGlProgram {
 public:
  FGlProgram() = default;
  ~FGlProgram();
  FGlProgram(const FGlProgram&) = delete;
  FGlProgram& operator=(const FGlProgram&) = delete;

  // Compiles and links; false with the driver's log in OutLog. Defines are put after the version.
  [[nodiscard]] bool Build(const char* VertexSource, const char* FragmentSource, const std::string& Defines, std::string& OutLog);
  GLuint Get() const { return Program; }
  void Use() const { glUseProgram(Program); }
  // -1 when the program has no such (active) uniform; looked up once.
  GLint Uniform(const char* Name);

 private:
  GLuint Program = 0;
  std::unordered_map<std::string, GLint> Uniforms;
};

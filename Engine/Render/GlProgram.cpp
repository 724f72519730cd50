/*
 * Turns a pair of GLSL sources into one linked program and caches its uniform locations by name.
 * Build compiles both stages with the same defines, links them and keeps the program only on
 * success; driver messages are appended to the caller's log. Uniform then answers from the cache
 * after the first query for a name.
 */
#include "Render/GlProgram.h"

#include <vector>

namespace {

GLuint Compile(GLenum Kind, const char* Source, const std::string& Defines, std::string& OutLog) {
  // The version directive has to come first in a shader, so the defines follow it. The line
  // directive restarts the count, so that line numbers in the driver's log match Source rather
  // than the assembled text.
  const std::string Text = std::string("#version 330 core\n") + Defines + "\n#line 1\n" + Source;
  const GLuint Shader = glCreateShader(Kind);
  const char* Pointer = Text.c_str();
  glShaderSource(Shader, 1, &Pointer, nullptr);
  glCompileShader(Shader);
  GLint Ok = 0;
  glGetShaderiv(Shader, GL_COMPILE_STATUS, &Ok);
  if (!Ok) {
    GLint Length = 0;
    glGetShaderiv(Shader, GL_INFO_LOG_LENGTH, &Length);
    // At least one zeroed byte keeps the log a valid empty string when the driver reports length
    // 0.
    std::vector<char> Log(static_cast<size_t>(std::max(Length, 1)));
    glGetShaderInfoLog(Shader, Length, nullptr, Log.data());
    OutLog += Log.data();
    glDeleteShader(Shader);
    return 0;
  }
  return Shader;
}

}  // namespace

FGlProgram::~FGlProgram() {
  if (Program) glDeleteProgram(Program);
}

bool FGlProgram::Build(const char* VertexSource, const char* FragmentSource, const std::string& Defines, std::string& OutLog) {
  const GLuint Vertex = Compile(GL_VERTEX_SHADER, VertexSource, Defines, OutLog);
  const GLuint Fragment = Compile(GL_FRAGMENT_SHADER, FragmentSource, Defines, OutLog);
  // Both stages are compiled before this test, so one failed build logs the errors of both.
  if (!Vertex || !Fragment) {
    if (Vertex) glDeleteShader(Vertex);
    if (Fragment) glDeleteShader(Fragment);
    return false;
  }
  Program = glCreateProgram();
  glAttachShader(Program, Vertex);
  glAttachShader(Program, Fragment);
  glLinkProgram(Program);
  // Attached shaders are only marked for deletion here; OpenGL frees them when the program goes.
  glDeleteShader(Vertex);
  glDeleteShader(Fragment);
  GLint Ok = 0;
  glGetProgramiv(Program, GL_LINK_STATUS, &Ok);
  if (!Ok) {
    GLint Length = 0;
    glGetProgramiv(Program, GL_INFO_LOG_LENGTH, &Length);
    std::vector<char> Log(static_cast<size_t>(std::max(Length, 1)));
    glGetProgramInfoLog(Program, Length, nullptr, Log.data());
    OutLog += Log.data();
    glDeleteProgram(Program);
    Program = 0;
    return false;
  }
  return true;
}

GLint FGlProgram::Uniform(const char* Name) {
  const auto Found = Uniforms.find(Name);
  if (Found != Uniforms.end()) return Found->second;
  const GLint Location = glGetUniformLocation(Program, Name);
  // A location of -1 is cached as well, so Build must have succeeded before the first look-up.
  Uniforms.emplace(Name, Location);
  return Location;
}

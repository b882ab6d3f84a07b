import QtQuick
import Quillarene

// A GamePic's picture drawn through the rounded-picture program: cropped to cover, round
// corners, and the caption shade and border when the GamePic asks for them.
ShaderEffect {
    id: picture
    property GamePic pic: null
    property GamePicState chain: null

    objectName: "picture"
    visible: pic !== null && pic.shown !== null
    opacity: pic ? pic.reveal : 0
    property variant source: pic ? (pic.shown !== null ? pic.shown : pic.front) : null
    property vector4d crop: pic && chain && pic.shown !== null
                            ? chain.coverCrop(pic.shown.implicitWidth, pic.shown.implicitHeight,
                                              width, height, pic.alignTop)
                            : Qt.vector4d(0, 0, 1, 1)
    property size box: Qt.size(width, height)
    property real radius: pic ? Math.min(pic.radius, width / 2, height / 2) : 0
    property real shadeHeight: pic ? pic.shadeHeight : 0
    property real shadeAlpha: pic ? pic.shadeAlpha : 0
    property real borderWidth: pic ? pic.borderWidth : 0
    property vector4d borderTint: pic ? Qt.vector4d(pic.borderColor.r * pic.borderColor.a,
                                                    pic.borderColor.g * pic.borderColor.a,
                                                    pic.borderColor.b * pic.borderColor.a,
                                                    pic.borderColor.a)
                                      : Qt.vector4d(0, 0, 0, 0)
    fragmentShader: "qrc:/shaders/rounded_picture.frag.qsb"
}

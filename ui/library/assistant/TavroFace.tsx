export const TAVRO_FACE_ASSET = "/assets/Tavro_Face.svg";

/** The mascot's face. */
export function TavroFace({ size }: { size: number }) {
  return (
    <img
      src={TAVRO_FACE_ASSET}
      alt=""
      width={size}
      height={size}
      style={{ width: size, height: size }}
    />
  );
}
